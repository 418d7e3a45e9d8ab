// A platform-layer object that calls the job-file layer without including
// it: linked with the platform library alone, the call stays unresolved.
namespace xal {
void matreset();
void upward_call_probe() { matreset(); }
}  // namespace xal
