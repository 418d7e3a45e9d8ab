// An internal-coordinate object that calls a routine of the step machinery,
// the sub-folder after it, through a declaration of its own: linked with the
// internal-coordinate library and the layers below it, the call stays
// unresolved.
namespace xal {
void NumNEG(int ns, const double* B, int& neg);
void upward_room_call_probe() {
  int neg = 0;
  NumNEG(0, nullptr, neg);
}
}  // namespace xal
