// The per-order quality flags, carried from the oven and the decoration screens to the order
// check. One object for the whole life of the process, created on first use; it is not a scene
// behaviour, so scene reloads leave it alone.
#pragma once

namespace cs {

class GameManager {
public:
    static GameManager& Instance();

    bool perfectBake = false;   // the bake ended with the oven bar above 0.9
    bool perfectCream = false;  // a cream layer reached full coverage
    bool UnlockOven = false;    // the order uses an oven other than the starting one
    bool UnlockPlate = false;   // the order uses a plate other than the starting one
    bool CreamBool = false;     // the ordered top layer was dropped on the cake; never reset

    GameManager(const GameManager&) = delete;
    GameManager& operator=(const GameManager&) = delete;

private:
    GameManager();
};

}  // namespace cs
