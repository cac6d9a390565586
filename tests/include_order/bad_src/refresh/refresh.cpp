#include "radio/connect.h"
#include "base/pure.h"
// #include "ui/commented_out.h"
