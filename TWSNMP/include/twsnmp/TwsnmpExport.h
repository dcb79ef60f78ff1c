#pragma once
// Marks what libTWSNMP.so exports; everything else stays inside the library.
#define TWSNMP_API __attribute__((visibility("default")))
