#pragma once
// The version the layer answers as.

class KFbxIO {
 public:
  // 2006, 11, 1.
  static void GetSdkVersion(int* major, int* minor, int* revision);
};
