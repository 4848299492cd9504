// Includes one header named by the build; the layering tests compile it in
// targets that link some layers and not others.
#include NORVALA_REACH

int NorvalaReachCompiled() { return 0; }
