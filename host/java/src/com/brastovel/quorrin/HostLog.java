// What the game asked of its host, in order: one line per static call ("openLeaderBoard",
// "showMobileCoreWall(1)", "openURL(market://...)").
package com.brastovel.quorrin;

import java.util.ArrayList;
import java.util.List;

public final class HostLog {
    private static final List<String> calls = new ArrayList<>();

    private HostLog() {}

    public static synchronized void record(String call) {
        calls.add(call);
    }

    public static synchronized List<String> snapshot() {
        return new ArrayList<>(calls);
    }

    public static synchronized int count(String call) {
        int n = 0;
        for (String c : calls) if (c.equals(call)) ++n;
        return n;
    }

    public static synchronized void clear() {
        calls.clear();
    }
}
