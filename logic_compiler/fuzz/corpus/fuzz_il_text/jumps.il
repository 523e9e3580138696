L:
jump 53 L
case 64 L 0..199:L
case 32 M 1:L 100:M
M:
alloc 1 256
release 1 256
op 20 16 const 7 4
