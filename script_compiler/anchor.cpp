// script_compiler: library anchor until the first classes land.
namespace script_compiler { int anchor() { return 0; } }
