// A geometry-module object that calls the basis module, the chemistry
// folder after it, without including it: linked with the geometry library
// and the layers below it, the call stays unresolved.
namespace xal {
void setinx(int n, int ncs, int* shells, int* inx);
void upward_module_call_probe() { setinx(0, 0, nullptr, nullptr); }
}  // namespace xal
