# Writes the Workbook stream of an .xls file again in a compound file of 4096-byte
# sectors (version 4), as some writers do: in sectors of its own when it is 4096 bytes
# or more, else in the mini stream. Run with Debian's python3-xlrd:
#   /usr/bin/python3 make-4096.py IN.xls OUT.xls
import struct, sys
from xlrd import compdoc

S, MINI, FREE, END, FATSECT, NONE = 4096, 64, 0xFFFFFFFF, 0xFFFFFFFE, 0xFFFFFFFD, 0xFFFFFFFF
data = open(sys.argv[1], 'rb').read()
stream = compdoc.CompDoc(data).get_named_stream('Workbook')

def pad(b, n):
    return b + b'\0' * (-len(b) % n)

def chain(first, count, fat):
    for i in range(count):
        fat[first + i] = first + i + 1 if i + 1 < count else END

sectors, fat = [], {}
if len(stream) >= 4096:
    body = pad(stream, S)
    wb_start, root_start, root_size = 0, END, 0
    minifat = None
else:
    body = pad(pad(stream, MINI), S)
    wb_start, root_start, root_size = 0, 0, len(pad(stream, MINI))
    n = len(pad(stream, MINI)) // MINI
    minifat = pad(b''.join(struct.pack('<I', i + 1 if i + 1 < n else END) for i in range(n)), S)
    minifat = minifat[:n * 4] + b'\xff' * (S - n * 4)
body_sectors = len(body) // S
chain(0, body_sectors, fat)
dir_sector = body_sectors
chain(dir_sector, 1, fat)
next_sector = dir_sector + 1
minifat_sector = END
if minifat is not None:
    minifat_sector = next_sector
    chain(minifat_sector, 1, fat)
    next_sector += 1
fat_sector = next_sector
fat[fat_sector] = FATSECT

def entry(name, kind, child, start, size):
    n = (name + '\0').encode('utf-16-le') if name else b''
    return ((n + b'\0' * 64)[:64] + struct.pack('<HBBIII', len(n), kind, 1 if name else 0, NONE, NONE, child) +
            b'\0' * 16 + struct.pack('<I', 0) + b'\0' * 16 + struct.pack('<IQ', start, size))

directory = entry('Root Entry', 5, 1, root_start, root_size)
directory += entry('Workbook', 2, NONE, END if len(stream) < 4096 else wb_start, len(stream))
directory += b''.join(entry('', 0, NONE, 0, 0) for _ in range(S // 128 - 2))
directory = bytes(directory)
if len(stream) < 4096:  # the Workbook's start is its first mini sector
    directory = directory[:128 + 0x74] + struct.pack('<I', 0) + directory[128 + 0x78:]

fat_bytes = b''.join(struct.pack('<I', fat.get(i, FREE)) for i in range(S // 4))
header = (b'\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1' + b'\0' * 16 +
          struct.pack('<HHHHH', 0x3E, 4, 0xFFFE, 12, 6) + b'\0' * 6 +
          struct.pack('<IIIIIIIII', 1, 1, dir_sector, 0, 4096, minifat_sector, 1 if minifat is not None else 0, END, 0) +
          struct.pack('<I', fat_sector) + b'\xff' * (4 * 108))
assert len(header) == 512
out = pad(header, S) + body + directory + (minifat if minifat is not None else b'') + fat_bytes
open(sys.argv[2], 'wb').write(out)
