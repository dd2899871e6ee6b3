// A stand-in for the skin engine: records every call so that tests can see
// what loadSkin handed over.
#include "skin/engine/skinh_api.h"

#include <string>
#include <vector>

namespace {
// The library holds one record. Each field keeps the last call's arguments, while calls counts
// every call. length and the three integers start at -1, so "never called" differs from a call
// made with zeros.
struct Record {
    int calls = 0;
    const unsigned char* data = nullptr;
    int length = -1;
    std::vector<unsigned char> bytes;
    std::string password;
    bool passwordNull = false;
    int a = -1, b = -1, c = -1;
} record;
} // namespace

extern "C" SKINH_EXPORT int SKINH_CALL SkinH_AttachRes(const unsigned char* data, int length, const char* password,
                                                       int a, int b, int c)
{
    ++record.calls;
    record.data = data;
    record.length = length;
    // Bytes are copied only when data is non-null and length is positive. Otherwise assign(data,
    // data) leaves the copy empty, for example for null data with length 0.
    record.bytes.assign(data, data && length > 0 ? data + length : data);
    // Null is noted in its own flag, because the std::string copy below cannot tell a null
    // password from an empty one.
    record.passwordNull = password == nullptr;
    record.password = password ? password : "";
    record.a = a;
    record.b = b;
    record.c = c;
    return 0;
}

extern "C" SKINH_EXPORT int TestEngine_Calls()
{
    return record.calls;
}
extern "C" SKINH_EXPORT const unsigned char* TestEngine_Data()
{
    return record.data;
}
extern "C" SKINH_EXPORT int TestEngine_Length()
{
    return record.length;
}
extern "C" SKINH_EXPORT const unsigned char* TestEngine_Bytes()
{
    return record.bytes.data();
}
extern "C" SKINH_EXPORT std::size_t TestEngine_ByteCount()
{
    return record.bytes.size();
}
extern "C" SKINH_EXPORT const char* TestEngine_Password()
{
    // Returns null exactly when the last call passed null. Otherwise it returns the stored copy,
    // which stays valid until the next call.
    return record.passwordNull ? nullptr : record.password.c_str();
}
extern "C" SKINH_EXPORT int TestEngine_Arg(int i)
{
    // Index 0 gives a and 1 gives b. Any other index, including negative ones, gives c.
    return i == 0 ? record.a : i == 1 ? record.b : record.c;
}
