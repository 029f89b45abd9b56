#pragma once

// What a layer allows, asked by every view and command instead of comparing
// with the external layer's id. Today it follows from which layer is the
// external one; state of its own would live in a table of its own.
struct TLayerCapabilities
{
    // Its notes and tasks come from outside: the user reads them but does not
    // edit, mark done or delete them, and nothing is imported into the layer.
    bool readOnlyMirror = false;
    // Filled by the external calendar's sources (refreshed by their passes).
    bool fedBySources = false;
    // Written back to its source (two-way sync); no layer is yet.
    bool synced = false;

    // Its notes and tasks may be changed by the user.
    bool userEditable() const { return !readOnlyMirror; }
    friend bool operator==(const TLayerCapabilities &, const TLayerCapabilities &) = default;
};
