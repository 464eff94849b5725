// The complex-data text reader: frequency-domain tables in which every variable takes two
// columns (magnitude and phase, or real and imaginary part), stored as complex AC vectors.
#pragma once

// Returns the number of complex vectors made. setTitles: the header lines become the plot's
// title, captions and subtitle.
int ReadComplexTextFile(const char* fileName, int setTitles);
