// Writes a ZIP of the given files, deflated, each stamped with one time and
// nothing else of the file system (no owner, no access or change time), so
// that the same files always make the same bytes.
//   node make_zip.mjs OUTPUT YYYY-MM-DD NAME=FILE...
import fs from 'node:fs';
import zlib from 'node:zlib';

const [output, date, ...entries] = process.argv.slice(2);
const [year, month, day] = date.split('-').map(Number);
const dosTime = 0;  // midnight
const dosDate = ((year - 1980) << 9) | (month << 5) | day;

const crcTable = Array.from({ length: 256 }, (_, n) => {
  let c = n;
  for (let k = 0; k < 8; ++k) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
  return c >>> 0;
});
function crc32(bytes) {
  let crc = 0xffffffff;
  for (const byte of bytes) crc = crcTable[(crc ^ byte) & 0xff] ^ (crc >>> 8);
  return (crc ^ 0xffffffff) >>> 0;
}

// The fields both headers share: version needed, flags, method, time, date, CRC, sizes, name length.
function common(entry) {
  const b = Buffer.alloc(26);
  b.writeUInt16LE(20, 0);
  b.writeUInt16LE(0, 2);
  b.writeUInt16LE(8, 4);
  b.writeUInt16LE(dosTime, 6);
  b.writeUInt16LE(dosDate, 8);
  b.writeUInt32LE(entry.crc, 10);
  b.writeUInt32LE(entry.data.length, 14);
  b.writeUInt32LE(entry.size, 18);
  b.writeUInt16LE(entry.name.length, 22);
  b.writeUInt16LE(0, 24);  // no extra field
  return b;
}

const locals = [];
const centrals = [];
let offset = 0;
for (const argument of entries) {
  const at = argument.indexOf('=');
  const name = Buffer.from(argument.slice(0, at), 'utf8');
  const content = fs.readFileSync(argument.slice(at + 1));
  const entry = { name, crc: crc32(content), size: content.length,
    data: zlib.deflateRawSync(content, { level: 9 }) };
  const local = Buffer.concat([Buffer.from([0x50, 0x4b, 0x03, 0x04]), common(entry), name, entry.data]);
  const central = Buffer.alloc(20);
  central.writeUInt32LE(0x02014b50, 0);
  central.writeUInt16LE(0x031e, 4);  // made by: Unix, 3.0
  const tail = Buffer.alloc(14);
  // comment length, disk, internal attributes: 0; external: a regular file, rw-r--r--
  tail.writeUInt32LE(((0o100644 << 16) >>> 0), 6);
  tail.writeUInt32LE(offset, 10);
  centrals.push(Buffer.concat([central.subarray(0, 6), common(entry), tail, name]));
  locals.push(local);
  offset += local.length;
}
const directory = Buffer.concat(centrals);
const end = Buffer.alloc(22);
end.writeUInt32LE(0x06054b50, 0);
end.writeUInt16LE(centrals.length, 8);
end.writeUInt16LE(centrals.length, 10);
end.writeUInt32LE(directory.length, 12);
end.writeUInt32LE(offset, 16);
fs.writeFileSync(output, Buffer.concat([...locals, directory, end]));
