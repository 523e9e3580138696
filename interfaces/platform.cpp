// Platform stand-ins: library anchor. The stand-ins themselves live in one
// directory per outside library beside this file.
namespace plc_interfaces {
int anchor() { return 0; }
}  // namespace plc_interfaces
