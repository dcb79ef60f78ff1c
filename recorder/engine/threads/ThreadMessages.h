#pragma once
// Every message between the recorder's threads and its main dialog: value,
// name, how it travels, who receives it and what its two payload words
// carry. This list is the only place where the values are written down;
// senders, receivers and the payload clean-up all read it.
//
// Payload words: "Value" is a plain number; "CallerPointer" points into the
// memory of a sender that waits in SendToThread and is never freed by the
// receiver; every "Heap..." word was allocated by the sender for this one
// message and belongs to the receiver from the moment it is queued. A post
// or send that fails frees its heap words itself (FreeMessagePayload), so
// a sender never frees a payload it has handed over.
#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <utility>

inline constexpr int WM_APP = 0x8000;

enum class PayloadKind : std::uint8_t {
    None,           // always 0
    Value,          // a plain value
    CallerPointer,  // points into a waiting sender's memory; not freed
    HeapInt32,      // new std::int32_t
    HeapInt64,      // new std::int64_t
    HeapUint64,     // new std::uint64_t (0 allowed: no payload)
    HeapByte,       // new std::uint8_t
    HeapText,       // new std::string (UTF-8)
    HeapRecord,     // new SnmpRecordBlock (a 1024-byte link record)
    HeapMessageBox, // new MessageBoxRequest
    HeapRunEnd      // new RunEnd
};

enum class Delivery : std::uint8_t {
    Post,      // thread message, no wait
    Send,      // thread message, the sender waits for the int result
    WindowPost // window message to the main dialog (MainWindowHolder::Post)
};

// Receivers, one bit each (some messages go to two threads).
enum MessageReceiver : std::uint8_t {
    RCV_DIALOG = 1,
    RCV_WORKER = 2,
    RCV_WRITER = 4,
    RCV_FILE_MANAGER = 8,
    RCV_LOGGING = 16,
    RCV_SNMP = 32,
    RCV_ANY_THREAD = 64,
};

// A 1024-byte SNMP link record carried as a heap payload.
using SnmpRecordBlock = std::array<std::uint8_t, 1024>;

// A message box that a thread other than the user-interface thread asks
// the main dialog to show (the thread does not wait for it).
struct MessageBoxRequest {
    std::string text;
    std::string caption; // empty: the application's name
    unsigned flags = 0;  // MB_* button and icon bits
};

// The end of a recording as the worker tells the main dialog: the run it
// ends, by the number WM_START_RECORDING gave it, so that a late notice of
// an earlier run is told apart, and the bytes the run wrote (0 and 0 for a
// start that failed), and why a run that ended by itself could not go on
// (empty when nothing failed that the window is to show).
struct RunEnd {
    std::uint32_t run = 0;
    std::uint64_t earlierFilesBytes = 0;
    std::uint64_t currentFileBytes = 0;
    std::string failure{};
};

// X(name, value, delivery, receivers, wParam kind, lParam kind)
#define KELVRA_MESSAGE_TABLE(X)                                                                                        \
    X(WM_START_RECORDING, 0x8001, Post, RCV_WORKER, Value, None)                                                       \
    X(WM_RECORDING_STARTED, 0x8002, WindowPost, RCV_DIALOG, Value, None)                                               \
    X(WM_STOP_RECORDING, 0x8003, Post, RCV_WORKER, None, None)                                                         \
    X(WM_RECORDING_STOPPED, 0x8004, WindowPost, RCV_DIALOG, HeapRunEnd, None)                                          \
    X(WM_SELECT_ADAPTER, 0x8005, Send, RCV_WORKER, Value, None)                                                        \
    X(WM_HW_OVERFLOW, 0x8006, WindowPost, RCV_DIALOG, None, None)                                                      \
    X(WM_FILE_PROGRESS, 0x8007, WindowPost, RCV_DIALOG, HeapUint64, HeapUint64)                                        \
    X(WM_GET_BUFFER_LOAD, 0x8008, Send, RCV_WORKER, None, CallerPointer)                                               \
    X(WM_NEW_FILE_CREATED, 0x8009, WindowPost, RCV_DIALOG, None, HeapInt32)                                            \
    X(WM_REORDER_BEGIN, 0x800A, WindowPost, RCV_DIALOG, None, None)                                                    \
    X(WM_REORDER_PROGRESS, 0x800B, WindowPost, RCV_DIALOG, None, Value)                                                \
    X(WM_REORDER_DONE, 0x800C, WindowPost, RCV_DIALOG, None, HeapText)                                                 \
    X(WM_GENERATING_RESULT, 0x800D, WindowPost, RCV_DIALOG, None, None)                                                \
    X(WM_ERASING_TEMP_DATA, 0x800E, WindowPost, RCV_DIALOG, None, None)                                                \
    X(WM_DURATION_ELAPSED, 0x800F, Send, RCV_WORKER, HeapInt64, None)                                                  \
    X(WM_FILE_TIME_RESET, 0x8010, WindowPost, RCV_DIALOG, None, None)                                                  \
    X(WM_SET_RECORD_START_TIME, 0x8011, Post, RCV_WORKER, None, None)                                                  \
    X(WM_PARSE_PID_FILTER, 0x8012, Send, RCV_WORKER, None, None)                                                       \
    X(WM_STATUS_TEXT, 0x8013, WindowPost, RCV_DIALOG, Value, HeapText)                                                 \
    X(WM_SNMP_INSTANCE_TITLE, 0x8014, WindowPost, RCV_DIALOG, HeapByte, HeapInt32)                                     \
    X(WM_RESET_FILE_INDEX, 0x8015, Post, RCV_WORKER, None, None)                                                       \
    X(WM_RESTART_FILE_WRITING, 0x8016, Post, RCV_WORKER, None, None)                                                   \
    X(WM_CLOSE_FILE, 0x8066, Send, RCV_WRITER, None, None)                                                             \
    X(WM_NEXT_FILE, 0x806A, Send, RCV_WRITER, None, None)                                                              \
    X(WM_WRITER_STOPPED, 0x80C9, Post, RCV_WORKER, HeapUint64, HeapUint64)                                             \
    X(WM_SUBTRACT_BYTES, 0x80CC, Send, RCV_WRITER, CallerPointer, None)                                                \
    X(WM_ERASE_OLD_FILES, 0x812D, Post, RCV_FILE_MANAGER, None, None)                                                  \
    X(WM_REORDER_LOOP_FILE, 0x812F, Post, RCV_FILE_MANAGER, None, None)                                                \
    X(WM_OLD_FILE_DELETED, 0x8135, Send, RCV_WORKER, CallerPointer, None)                                              \
    X(WM_LOG_MESSAGE, 0x8191, Post, RCV_LOGGING, HeapInt32, HeapText)                                                  \
    X(WM_ENABLE_LOGGING, 0x8194, Post, RCV_LOGGING, None, HeapByte)                                                    \
    X(WM_SNMP_CONNECT, 0x81F5, Post, RCV_SNMP, None, None)                                                             \
    X(WM_SNMP_REQUEST, 0x81F6, WindowPost, RCV_DIALOG, HeapRecord, None)                                               \
    X(WM_SNMP_RESPONSE, 0x81F7, Post, RCV_SNMP, HeapRecord, None)                                                      \
    X(WM_SNMP_FORWARD_ON, 0x81F9, Post, RCV_LOGGING, None, None)                                                       \
    X(WM_SNMP_TRAP, 0x81FB, Post, RCV_SNMP, HeapInt32, HeapText)                                                       \
    X(WM_SNMP_DISCONNECT, 0x81FC, Post, RCV_SNMP | RCV_LOGGING, None, None)                                            \
    X(WM_SNMP_SET_INSTANCE, 0x8208, Post, RCV_SNMP, HeapByte, None)                                                    \
    X(WM_REMOTE_CONTROL_MODE, 0x8209, Post, RCV_SNMP | RCV_LOGGING, None, HeapByte)                                    \
    X(WM_TRAP_SENDING, 0x820A, Post, RCV_SNMP, None, HeapByte)                                                         \
    X(WM_SHOW_MESSAGE_BOX, 0x83E0, WindowPost, RCV_DIALOG, HeapMessageBox, None)                                       \
    X(WM_THREAD_QUIT, 0x83E9, Post, RCV_ANY_THREAD, None, None)

#define KELVRA_DECLARE_MESSAGE(name, value, delivery, receivers, wKind, lKind) inline constexpr int name = value;
KELVRA_MESSAGE_TABLE(KELVRA_DECLARE_MESSAGE)
#undef KELVRA_DECLARE_MESSAGE

struct MessageInfo {
    int id;
    const char* name;
    Delivery delivery;
    std::uint8_t receivers; // MessageReceiver bits
    PayloadKind wParam;
    PayloadKind lParam;
};

// Every message, in value order.
std::span<const MessageInfo> AllMessages();
// The entry of a value, or nullptr for a value that is not a message.
const MessageInfo* FindMessage(int id);
// The name of a value ("WM_LOG_MESSAGE"), or "?" for an unknown one.
const char* MessageName(int id);

// Frees one payload word of the given kind (nothing for non-heap kinds).
void FreePayloadWord(PayloadKind kind, std::uint64_t word);
// Frees the heap words of a message that will never reach its handler.
// Values that are not in the table carry nothing that could be freed.
void FreeMessagePayload(int id, std::uint64_t wParam, std::uint64_t lParam);

// Pointer <-> payload word.
template <class T>
std::uint64_t ToPayloadWord(T* p) noexcept
{
    return static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(p));
}

template <class T>
T* FromPayloadWord(std::uint64_t word) noexcept
{
    return reinterpret_cast<T*>(static_cast<std::uintptr_t>(word));
}

// A new heap payload of type T, as a payload word.
template <class T, class... Args>
std::uint64_t NewPayload(Args&&... args)
{
    return ToPayloadWord(new T(std::forward<Args>(args)...));
}

// Takes ownership of a heap payload word (null stays null).
template <class T>
std::unique_ptr<T> TakePayload(std::uint64_t word) noexcept
{
    return std::unique_ptr<T>(FromPayloadWord<T>(word));
}
