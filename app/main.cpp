// The show program.

#include "app/Entry.h"

int main() { return krv::windroseMain(); }
