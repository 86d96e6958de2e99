// Calls to the host's promotion wall, sticker ad and link opener. No-ops without a host.
#pragma once

class AdsManager {
public:
    static AdsManager* getInstance();

    void showMobileCoreWall(int arg);
    void showMobileCoreStickeez();
    void openURL(const char* url);

private:
    AdsManager() = default;
    static AdsManager* m_sInstance;
};
