// The CSDF reader: text data in blocks of a header ("#H"), node names ("#N") and data records
// ("#C"), each block ended by "#;". Every block becomes an X vector and one vector per node.
#pragma once

constexpr int MAX_CSDF_NODES = 100000;

// Returns the number of vectors made. setListingInfo: the header's source, title, subtitle,
// date, time and temperature feed the listing information.
int ReadCsdfFile(const char* fileName, int setListingInfo);
