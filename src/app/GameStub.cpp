// Keeps the game object library non-empty while the game's behaviours are being written; it
// also names the game's version for the log.
namespace cs {
const char* GameVersion() { return "0.1"; }
}  // namespace cs
