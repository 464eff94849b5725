// Readers of the formats that are added to the viewer later register here, by data file type.
#pragma once

using DataReader = int (*)(const char* fileName, int flag);
extern DataReader gDataReaders[11];
