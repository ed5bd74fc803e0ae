#include "main/app.h"

int main() { return lockwren::run(); }
