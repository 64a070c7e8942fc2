#pragma once

// Between the console's standard-input buffer and the no-echo reader of the same module:
// how a wait for input that a signal interrupts is reported.

// Thrown by a console read of standard input whose wait was interrupted by a caught signal,
// while a LectureInterruptible lives; what was read before it stays consumed.
struct EntreeInterrompue {};

// For its lifetime, a read(2) of standard input interrupted by a signal throws
// EntreeInterrompue instead of being resumed.
class LectureInterruptible {
  public:
    LectureInterruptible();
    ~LectureInterruptible();
    LectureInterruptible(const LectureInterruptible&) = delete;
    LectureInterruptible& operator=(const LectureInterruptible&) = delete;
};

// Number of read(2) calls made on standard input so far: a change across a read shows that
// it waited for the keyboard.
[[nodiscard]] unsigned long lecturesEntreeStandard();
