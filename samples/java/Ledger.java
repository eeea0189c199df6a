// The ledger keeps the accounts and moves money between them.
package com.acme;

import java.util.HashMap;
import java.util.Map;

public class Ledger {
    private final Map<String, Account> accounts = new HashMap<>();

    public Account open(String number) {
        Account account = new Account(number);
        accounts.put(number, account);
        return account;
    }

    public boolean transfer(String from, String to, long amount) {
        Account source = accounts.get(from);
        Account target = accounts.get(to);
        if (source == null || target == null || !source.withdraw(amount)) {
            return false;
        }
        target.deposit(amount);
        return true;
    }

    /** What a listener of the ledger hears. */
    public interface Listener {
        void moved(String from, String to, long amount);
    }
}
