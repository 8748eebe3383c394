// Where the module is linked with no C runtime: the compiler marks every
// object that uses floating point with a reference to _fltused, which the
// runtime would define. Nothing reads it.
extern "C" int _fltused = 0;
