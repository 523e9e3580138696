# IL of the Tank block (structured text). Operator ids and type codes are
# those of the IL rules (sorn_ilrules.txt): 1 LD, 3 ST, 5 ADD; type 1 BOOL,
# 16 INT, 64 DINT. Operand words name what tank.txt declares.
op 1 16 Speed                 # a variable
op 5 16 Table[I]              # an array element, computed index
op 3 16 Table[3]              # constant index
op 1 64 Grid[2,I]             # two indices
op 1 16 Pos.y                 # a structure member
op 1 1 Pos.on                 # a BOOL member
op 1 1 Flags.3                # a bit of a word
op 1 1 Start
op 1 16 Level                 # the block's own parameter
op 1 64 Count                 # symbolic variables
op 1 1 Done
op 1 64 @Ptr                  # indirect through %W
alloc 1 64                    # a temporary
op 3 64 temp 1
release 1 64
# Calls: MAX_INT (750), SEL_INT (751), an in/out argument (752), SIZEOF
# (736), the function block PULSE_FB (638) with its instance, block Pump.
call 750 Speed INT#7 => Speed
call 751 Start 1 2 => I
call 752 Speed I => Speed I
call 736 Table => Count
call 638 Pulser Start INT#5 => Done Elapsed
call Pump Speed Start => Elapsed
return
