/*
 * An account of the ledger: a balance that deposits and withdrawals change.
 */
package com.acme;

public class Account {
    private final String number;
    private long balance;

    public Account(String number) {
        this.number = number;
    }

    public void deposit(long amount) {
        if (amount <= 0) {
            throw new IllegalArgumentException("amount " + amount);
        }
        balance += amount;
    }

    public boolean withdraw(long amount) {
        if (amount > balance) {
            return false;
        }
        balance -= amount;
        return true;
    }

    public long balance() {
        return balance;
    }

    public String number() {
        return number;
    }
}
