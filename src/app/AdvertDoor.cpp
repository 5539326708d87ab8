// The advert door; see AdvertDoor.h.
#include "app/AdvertDoor.h"

namespace cs {

namespace {
AdvertDoor* openDoor = nullptr;
}  // namespace

const std::vector<std::pair<std::string, Adspref>>& EnumTable<Adspref>::Entries() {
    // Built on the first call and kept for the life of the process, which is why AdsprefName can
    // hand out pointers into its strings.
    static const std::vector<std::pair<std::string, Adspref>> e = {
        {"Menu", Adspref::Menu},         {"Selection", Adspref::Selection},   {"GameEnd", Adspref::GameEnd},
        {"GamePause", Adspref::GamePause}, {"JustStatic", Adspref::JustStatic}, {"Ingame", Adspref::Ingame}};
    return e;
}

const char* AdsprefName(Adspref placement) {
    for (const auto& [name, value] : EnumTable<Adspref>::Entries())
        if (value == placement) return name.c_str();
    return "?";
}

AdvertDoor* Adverts() { return openDoor; }

void OpenAdvertDoor(AdvertDoor* door) { openDoor = door; }

void CloseAdvertDoor(AdvertDoor* door) {
    // If holder B opened the door after holder A, A's later close finds B's pointer here and
    // leaves the door open.
    if (openDoor == door) openDoor = nullptr;
}

}  // namespace cs
