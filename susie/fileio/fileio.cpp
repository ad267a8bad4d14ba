/*
 * Wraps the Windows file calls so that a failure comes back as a value: INVALID_HANDLE_VALUE from
 * the openers, -1 from the reading and seeking functions. Reads start at the handle's current
 * position, so a caller seeks first and then reads.
 */
#include "fileio/fileio.h"

HANDLE OpenForRead(const char* fileName) {
    if (fileName == nullptr) return INVALID_HANDLE_VALUE;
    return CreateFileA(fileName, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
}

HANDLE OpenForReadW(const WCHAR* fileName) {
    if (fileName == nullptr) return INVALID_HANDLE_VALUE;
    return CreateFileW(fileName, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
}

int32_t ReadBytes(HANDLE file, void* destination, uint32_t count) {
    if (file == INVALID_HANDLE_VALUE || file == nullptr) return -1;
    DWORD done = 0;
    if (!ReadFile(file, destination, count, &done, nullptr)) return -1;
    return static_cast<int32_t>(done);
}

int32_t SeekTo(HANDLE file, int32_t distance, int origin) {
    DWORD method;
    switch (origin) {
        case kSeekFromStart: method = FILE_BEGIN; break;
        case kSeekFromCurrent: method = FILE_CURRENT; break;
        case kSeekFromEnd: method = FILE_END; break;
        default: return -1;
    }
    if (file == INVALID_HANDLE_VALUE || file == nullptr) return -1;
    // A failed move gives 0xFFFFFFFF, which the cast turns into -1. Positions from 2 GiB up come
    // out negative too: 0x80000000 becomes -2147483648.
    return static_cast<int32_t>(SetFilePointer(file, distance, nullptr, method));
}

int32_t QueryFileSize(HANDLE file) {
    int32_t here = SeekTo(file, 0, kSeekFromCurrent);
    if (here < 0) return -1;
    int32_t size = SeekTo(file, 0, kSeekFromEnd);
    // Measuring left the position at the end, so it is put back even when the measuring failed.
    SeekTo(file, here, kSeekFromStart);
    return size;
}

void CloseFile(HANDLE file) {
    if (file == nullptr || file == INVALID_HANDLE_VALUE) return;
    CloseHandle(file);
}
