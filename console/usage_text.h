#pragma once
// The banner every run starts with, and the usage screen shown without
// arguments.

// The two banner lines in green, then a blank line.
void PrintBanner();
// The banner, then the usage screen: the option rows and the examples.
void PrintUsage();
