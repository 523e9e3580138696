# IL of the Mixer block (structured text):
#   CASE step OF 1: ... 2: ... 3..9: ... ELSE ... END_CASE
# IL operator ids and type codes are those of the instruction-set
# library's IL rules (sorn_ilrules.txt): 1 LD, 3 ST, 5 ADD, 12 NOT;
# type 16 is a 16-bit integer.
alloc 1 64                        # a 4-byte temporary
op 1 16 const 5 2                 # LD 5
op 5 16 const 1 2                 # ADD 1
case 16 Other 1:One 2:Two 3..9:Many
One:
op 1 16 const 100 2
jump 52 Done
Two:
op 1 16 const 200 2
jump 52 Done
Many:
op 12 16                          # NOT
jump 52 Done
Other:
op 1 16 const -1 2
Done:
release 1 64
return
