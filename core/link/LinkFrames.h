#pragma once
// The two frame shapes both links put on the wire. Each returns the frame length.
#include <cstdint>

constexpr uint8_t FrameStartByte = 0x04;  // the first two bytes of every frame and data reply
constexpr uint8_t AckByte = 0x06;

// Bus addresses in use.
constexpr int ControllerAddress = 17;
constexpr int LoaderAddress = 32;
constexpr int SubBoardForwardAddress = 128;
constexpr int NoAddress = -1;

// The address byte: '0' for -1, else the low byte of (address OR 0x80).
uint8_t BusAddressByte(int address);

// 04 04 A 02, the two parts, 03, then the XOR of A through the 03.
int BuildXorFrame(uint8_t* dest, uint8_t addressByte, const uint8_t* a, int na, const uint8_t* b, int nb);
// 04 04 A, the two parts, then the 8-bit sum of every byte before it.
int BuildSumFrame(uint8_t* dest, uint8_t addressByte, const uint8_t* a, int na, const uint8_t* b, int nb);
