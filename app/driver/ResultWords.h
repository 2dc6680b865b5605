#pragma once
// Words for the result codes that reach the user's lines, so that no failure
// is told as a bare number.

#include <string>

#include "IFXResult.h"

// "file error", "not found", ...: every failure code of the engine has words;
// any other negative code is "an unlisted failure" and a success "success".
const char* ResultWords(IFXRESULT result);

// "0x80000003".
std::string ResultCode(IFXRESULT result);
// "0x80000003 (file error)".
std::string ResultCodeText(IFXRESULT result);
