/*
 * Keeps one process-wide maker pointer, null until a maker is set.
 */
#include "KmzPackageWriter.h"

namespace {
KmzPackageWriterMaker g_maker = nullptr;
}

void SetKmzPackageWriterMaker(KmzPackageWriterMaker maker) { g_maker = maker; }
KmzPackageWriterMaker GetKmzPackageWriterMaker() { return g_maker; }
