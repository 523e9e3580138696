/*
** Test support: where the tests find the source tree, the build's data
** folder and the logicc host. The build defines these in one generated file
** of its tree (PLC_SOURCE_DIR, PLC_DATA_DIR and PLC_LOGICC call them), so that
** no test's compile command names the folder a tree lies in.
*/
#ifndef PLC_TEST_PATHS_H
#define PLC_TEST_PATHS_H

extern "C" const char *plc_test_source_dir(void);
extern "C" const char *plc_test_data_dir(void);
extern "C" const char *plc_test_logicc(void);

#endif
