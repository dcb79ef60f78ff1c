#pragma once
// The shared-memory wire format between the agent and every recorder
// instance. Byte offsets are fixed; both sides must agree on every byte.
#include <bit>
#include <cstddef>
#include <cstdint>

static_assert(std::endian::native == std::endian::little, "the shared-memory format is little-endian");

constexpr std::size_t SNMP_AREA_SIZE = 1048576; // every area: 1024 slots of 1024 bytes
constexpr std::size_t SNMP_SLOT_SIZE = 1024;
constexpr std::uint16_t SNMP_RING_FIRST = 1; // slot 0 is the header
constexpr std::uint16_t SNMP_RING_LAST = 1023;
constexpr unsigned SNMP_MAX_SESSIONS = 16;
constexpr std::size_t SNMP_SUFFIX_BYTES = 30; // oidSuffix, its 0 byte included
constexpr std::size_t SNMP_VALUE_BYTES = 960;
constexpr std::size_t SNMP_MAX_SUFFIX_IDS = SNMP_SUFFIX_BYTES - 1;
constexpr std::size_t SNMP_MAX_SET_TEXT = SNMP_VALUE_BYTES - 1; // a SET text before its 0 byte
constexpr std::size_t SNMP_MAX_PROGRAM_TEXT = 956;              // texts the recorder writes

constexpr std::uint16_t SNMP_RECORDER_PEN = 47251; // the recorder's enterprise number
constexpr std::uint16_t SNMP_AGENT_PEN = 52917;    // the agent's own (session list)
constexpr std::uint8_t SNMP_RECORDER_APP_ID = 4;
constexpr std::uint8_t SNMP_MAX_APP_INSTANCE = 8;

enum SnmpRecordType : std::uint8_t {
    SNMP_REC_CONNECT = 1,
    SNMP_REC_TRAP = 2,
    SNMP_REC_GET = 3,
    SNMP_REC_GET_RESPONSE = 4,
    SNMP_REC_GETNEXT = 5,
    SNMP_REC_GETNEXT_RESPONSE = 6,
    SNMP_REC_SET = 7,
    SNMP_REC_SET_RESPONSE = 8,
    SNMP_REC_SESSION_CLOSED = 10,
    // Answers what a SET of the binding would answer after the bindings
    // checked before it in the same SET, and changes nothing: a SET of
    // several bindings is checked whole before any is applied.
    SNMP_REC_SET_CHECK = 11,
    SNMP_REC_SET_CHECK_RESPONSE = 12,
};

enum SnmpReplyStatus : std::uint8_t {
    SNMP_ST_OK = 2,
    SNMP_ST_GENERR = 3,
    SNMP_ST_NOSUCHNAME = 4,
    SNMP_ST_READONLY = 5,
    SNMP_ST_BADVALUE = 6,
};

enum SessionState : std::uint8_t {
    SESSION_FREE = 0,
    SESSION_CREATED = 1,
    SESSION_CONNECTED = 2,
};

// Values of asnType and access
constexpr std::uint8_t SNMP_ASN_NONE = 0;
constexpr std::uint8_t SNMP_ASN_INTEGER = 2;
constexpr std::uint8_t SNMP_ASN_OCTETSTRING = 4;
constexpr std::uint8_t SNMP_ACCESS_READONLY = 2;
constexpr std::uint8_t SNMP_ACCESS_READWRITE = 3;
constexpr std::uint8_t SNMP_CLOSED_NOTICE_VALUE = 8;

// Slot 0 of the main area.
struct TWSNMP_COMBufferHeaderLine {
    std::uint16_t mainReadIndex;
    std::uint16_t mainWriteIndex;
    std::uint16_t trapReadIndex;
    std::uint8_t serviceUp;
    std::uint8_t reserved1[9];
    std::uint8_t sessionState[16];
    std::uint16_t sessionPen[16];
    std::uint8_t sessionApId[16];
    std::uint8_t sessionApInst[16];
    std::uint16_t sessionSilence[16];
    std::uint8_t reserved2[832];
    std::uint8_t heartbeatDigits[6];
    std::uint8_t reserved3[2];
    std::int64_t heartbeatSeconds;
    std::uint8_t reserved4[48];
};

// Slot 0 of an IN or OUT area (the rest of the slot stays zero). The main
// header begins with its ring indices at the same offsets.
struct SnmpRingHeader {
    std::uint16_t readIndex;
    std::uint16_t writeIndex;
};

// Every ring slot.
struct SnmpLinkRecord {
    std::uint16_t seq;
    std::uint16_t pen;
    std::uint8_t oidSuffix[30];
    std::uint8_t recType;
    std::uint8_t status;
    std::uint16_t valueLength;
    std::uint8_t asnType;
    std::uint8_t access;
    std::uint8_t value[960];
    std::uint8_t reqTag[2];
    std::uint8_t reserved1[6];
    // The checks and sets of one SET carry its number (0: none), so that
    // the recorder checks each binding against what the earlier bindings
    // of that SET would leave.
    std::uint64_t setNumber;
    std::uint64_t reserved3;
};

static_assert(sizeof(TWSNMP_COMBufferHeaderLine) == 1024);
static_assert(offsetof(TWSNMP_COMBufferHeaderLine, mainReadIndex) == 0x000);
static_assert(offsetof(TWSNMP_COMBufferHeaderLine, mainWriteIndex) == 0x002);
static_assert(offsetof(TWSNMP_COMBufferHeaderLine, trapReadIndex) == 0x004);
static_assert(offsetof(TWSNMP_COMBufferHeaderLine, serviceUp) == 0x006);
static_assert(offsetof(TWSNMP_COMBufferHeaderLine, reserved1) == 0x007);
static_assert(offsetof(TWSNMP_COMBufferHeaderLine, sessionState) == 0x010);
static_assert(offsetof(TWSNMP_COMBufferHeaderLine, sessionPen) == 0x020);
static_assert(offsetof(TWSNMP_COMBufferHeaderLine, sessionApId) == 0x040);
static_assert(offsetof(TWSNMP_COMBufferHeaderLine, sessionApInst) == 0x050);
static_assert(offsetof(TWSNMP_COMBufferHeaderLine, sessionSilence) == 0x060);
static_assert(offsetof(TWSNMP_COMBufferHeaderLine, reserved2) == 0x080);
static_assert(offsetof(TWSNMP_COMBufferHeaderLine, heartbeatDigits) == 0x3C0);
static_assert(offsetof(TWSNMP_COMBufferHeaderLine, reserved3) == 0x3C6);
static_assert(offsetof(TWSNMP_COMBufferHeaderLine, heartbeatSeconds) == 0x3C8);
static_assert(offsetof(TWSNMP_COMBufferHeaderLine, reserved4) == 0x3D0);

static_assert(offsetof(SnmpRingHeader, readIndex) == offsetof(TWSNMP_COMBufferHeaderLine, mainReadIndex));
static_assert(offsetof(SnmpRingHeader, writeIndex) == offsetof(TWSNMP_COMBufferHeaderLine, mainWriteIndex));

static_assert(sizeof(SnmpLinkRecord) == 1024);
static_assert(alignof(SnmpLinkRecord) == 8);
static_assert(offsetof(SnmpLinkRecord, seq) == 0x000);
static_assert(offsetof(SnmpLinkRecord, pen) == 0x002);
static_assert(offsetof(SnmpLinkRecord, oidSuffix) == 0x004);
static_assert(offsetof(SnmpLinkRecord, recType) == 0x022);
static_assert(offsetof(SnmpLinkRecord, status) == 0x023);
static_assert(offsetof(SnmpLinkRecord, valueLength) == 0x024);
static_assert(offsetof(SnmpLinkRecord, asnType) == 0x026);
static_assert(offsetof(SnmpLinkRecord, access) == 0x027);
static_assert(offsetof(SnmpLinkRecord, value) == 0x028);
static_assert(offsetof(SnmpLinkRecord, reqTag) == 0x3E8);
static_assert(offsetof(SnmpLinkRecord, reserved1) == 0x3EA);
static_assert(offsetof(SnmpLinkRecord, setNumber) == 0x3F0);
static_assert(offsetof(SnmpLinkRecord, reserved3) == 0x3F8);
static_assert(SNMP_SLOT_SIZE * (SNMP_RING_LAST + 1) == SNMP_AREA_SIZE);
