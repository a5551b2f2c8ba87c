#pragma once

// Another program that asks for the left button's key state once a millisecond, as games, macro
// tools and some mouse utilities do, and so takes the key state's bit of each press that it asks
// for first. Prints {"asking": true} once it asks, then {"taken": n} for each press whose bit it
// took; runs until its standard input ends.
int RunButtonTaker();
