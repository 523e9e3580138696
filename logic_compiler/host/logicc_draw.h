// logicc (host): the "draw" command: ladder diagrams of blocks as SVG
// (logicc_draw.cpp).
#pragma once

// args are the words from "draw" on. Returns the exit status (0 drawn, 1 an
// input refused, 2 usage or an output that cannot be written).
int LogiccDrawCommand(int argc, char** argv);
