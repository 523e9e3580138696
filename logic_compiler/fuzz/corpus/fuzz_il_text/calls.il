call 752 Speed I => Speed I
call 752 Speed I
call 638 Inst Start INT#5 => Done Count
call 636 INT#0 INT#4 => - Pos
call 736 Pts => Count
call 737 Grid => Count
call Pump Speed Start => Count
op 1 1 Pts[1].on
op 1 1 MX.6
op 1 2 Bytes[1]
op 1 1 FST_EXE
op 1 16 Table[1].3
