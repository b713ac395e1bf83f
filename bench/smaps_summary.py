import re, sys
# Groups a /proc/PID/smaps copy: file-backed, the main heap, glibc's thread
# arenas (64 MB-aligned reservations), stacks, other anonymous mappings.
maps = []
cur = None
for line in open(sys.argv[1]):
    m = re.match(r'^([0-9a-f]+)-([0-9a-f]+) (\S+) \S+ \S+ \S+\s*(.*)$', line)
    if m:
        cur = dict(start=int(m[1], 16), end=int(m[2], 16), perm=m[3], name=m[4].strip(), rss=0, anon=0)
        maps.append(cur)
    elif cur is not None and line.startswith('Rss:'):
        cur['rss'] = int(line.split()[1])
    elif cur is not None and line.startswith('Anonymous:'):
        cur['anon'] = int(line.split()[1])
groups = {}
def add(k, v, n=1):
    g = groups.setdefault(k, [0, 0]); g[0] += v; g[1] += n
big = []
for m in maps:
    n = m['name']
    if n.startswith('/'):
        add('file ' + ('fonts' if '/fonts/' in n or n.endswith(('.ttf', '.otf', '.ttc', '.pcf.gz')) else 'libraries/other'), m['rss'])
        if m['anon']: add('anon in file maps (relocations, data)', m['anon'])
    elif n == '[heap]': add('anon [heap] (main arena)', m['rss'])
    elif n == '[stack]': add('anon [stack]', m['rss'])
    elif n.startswith('['): add('other ' + n, m['rss'])
    elif m['start'] % (64 << 20) == 0 and m['perm'].startswith('rw'):
        add('anon thread arena', m['rss'])
        big.append(('arena', m['rss'], hex(m['start'])))
    else:
        add('anon other mmap', m['rss'])
        if m['rss'] > 2048: big.append(('mmap', m['rss'], hex(m['start']), m['end'] - m['start'] >> 10))
for k in sorted(groups): print(f'  {k:40s} {groups[k][0]:8d} kB  ({groups[k][1]} maps)')
for b in sorted(big, key=lambda b: -b[1])[:12]: print('   ', *b)
