// logic_compiler: library anchor until the first classes land.
namespace logic_compiler { int anchor() { return 0; } }
