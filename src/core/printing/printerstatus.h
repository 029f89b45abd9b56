#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>

// Printer status as one word of condition bits; the highest set bit names
// the state the print dialog shows.
namespace PrinterStatusBit {
inline constexpr std::uint32_t Paused = 0x1;
inline constexpr std::uint32_t Error = 0x2;
inline constexpr std::uint32_t PendingDeletion = 0x4;
inline constexpr std::uint32_t PaperJam = 0x8;
inline constexpr std::uint32_t PaperOut = 0x10;
inline constexpr std::uint32_t ManualFeed = 0x20;
inline constexpr std::uint32_t PaperProblem = 0x40;
inline constexpr std::uint32_t Offline = 0x80;
inline constexpr std::uint32_t IoActive = 0x100;
inline constexpr std::uint32_t Busy = 0x200;
inline constexpr std::uint32_t Printing = 0x400;
inline constexpr std::uint32_t OutputBinFull = 0x800;
inline constexpr std::uint32_t NotAvailable = 0x1000;
inline constexpr std::uint32_t Waiting = 0x2000;
inline constexpr std::uint32_t Processing = 0x4000;
inline constexpr std::uint32_t Initializing = 0x8000;
inline constexpr std::uint32_t WarmingUp = 0x10000;
inline constexpr std::uint32_t TonerLow = 0x20000;
inline constexpr std::uint32_t NoToner = 0x40000;
inline constexpr std::uint32_t PagePunt = 0x80000;
inline constexpr std::uint32_t UserIntervention = 0x100000;
inline constexpr std::uint32_t OutOfMemory = 0x200000;
inline constexpr std::uint32_t DoorOpen = 0x400000;
inline constexpr std::uint32_t ServerUnknown = 0x800000;
inline constexpr std::uint32_t PowerSave = 0x1000000;
} // namespace PrinterStatusBit

// The text of a status word: the highest set bit wins; 0 is "Ready".
QString PrinterStatusText(std::uint32_t status);

// CUPS printer states (the IPP "printer-state" values).
enum class TCupsPrinterState { Idle = 3, Processing = 4, Stopped = 5 };

// The status word of a CUPS printer from its state and its
// "printer-state-reasons" keywords (with or without the -report, -warning
// and -error suffixes). Unknown keywords with the -error suffix count as an
// error; other unknown keywords are ignored.
std::uint32_t CupsPrinterStatus(int state, const QStringList &reasons);
