#pragma once

// What a layer allows, asked by every view and command instead of comparing
// with the external layer's id. The mirror follows from which layer is the
// external one; `synced` from the layer's row in SYNC_LINKS.
struct TLayerCapabilities
{
    // Its notes and tasks come from outside: the user reads them but does not
    // edit, mark done or delete them, and nothing is imported into the layer.
    bool readOnlyMirror = false;
    // Filled by the external calendar's sources (refreshed by their passes).
    bool fedBySources = false;
    // Linked to a CalDAV collection (two-way sync): its changes are
    // journalled and go up at the next sync.
    bool synced = false;

    // Its notes and tasks may be changed by the user.
    bool userEditable() const { return !readOnlyMirror; }
    friend bool operator==(const TLayerCapabilities &, const TLayerCapabilities &) = default;
};
