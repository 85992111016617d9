#pragma once
// What one program bank of the controller holds: the compiler fills at most this
// much, the bank link uploads and reads back at most this much.
constexpr int BankCapacityBytes = 65280;  // 0xFF00
