#pragma once

// How much of a series a change of one of its occurrences reaches.
enum class TSeriesScope {
    ThisOccurrence,   // "Only this occurrence": it becomes a note of its own (or is removed)
    ThisAndFollowing, // "This and all following": the series ends the day before, a new one starts
    All,              // "All occurrences": the series itself
};
