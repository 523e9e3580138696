// motion_compiler: library anchor until the first classes land.
namespace motion_compiler { int anchor() { return 0; } }
