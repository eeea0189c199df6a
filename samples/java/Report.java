// The monthly report of a ledger.
package org.zivo.reports;

import com.acme.Ledger;

public class Report {
    private final Ledger ledger;

    public Report(Ledger ledger) {
        this.ledger = ledger;
    }

    public String title() {
        return "Report of " + ledger.size();
    }
}
