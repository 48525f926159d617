// Stands before libjpeg's own header in the Windows tree. JUCE includes it inside a namespace of its
// own and then names that namespace's `boolean`; on Windows libjpeg takes the type from the system's
// headers (rpcndr.h) instead of declaring it, so it is brought into the including namespace here.
#ifndef TALVO_JPEGLIB_WRAPPER_H
#define TALVO_JPEGLIB_WRAPPER_H

#include_next <jpeglib.h>

#if defined(_WIN32) && defined(__RPCNDR_H__)
using ::boolean;
#endif

#endif
