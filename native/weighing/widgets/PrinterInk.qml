pragma Singleton
import QtQuick

// The colours of a printer's state, by its tone (RootState.printer_chip_tone, a Diagnostics
// row's "tone"): one family per state on every screen. Each ink reads at 4.5:1 or better on its
// ground, and on the chips' tinted grounds over white.
QtObject {
    function red(tone) { return tone === "stopped" || tone === "unreachable" }
    function ink(tone) { return tone === "ready" ? "#047857" : red(tone) ? "#b91c1c" : "#525252" }
    function mark(tone) { return tone === "ready" ? "#059669" : red(tone) ? "#ef4444" : "#737373" }
    function ground(tone) { return tone === "ready" ? "#ecfdf5" : red(tone) ? "#fef2f2" : "#f5f5f5" }
    function edge(tone) { return tone === "ready" ? "#6ee7b7" : red(tone) ? "#fca5a5" : "#e5e5e5" }
}
