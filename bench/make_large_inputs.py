#!/usr/bin/env python3
# Writes the large inputs of the time-in-proportion-to-size cases into a
# folder, at a scale (1.0: the full sizes), for timing the repex command and
# for seeding the fuzzers with large inputs:
#   components.xml  200,000 labels in one band
#   paras.xml/.rtf  rich text of 8,000 paragraphs flowing across pages
#   word.xml/.rtf   one word of 200,000 letters
#   words.xml/.rtf  a paragraph of 200,000 letters: words of 5,000 letters in
#                   three faces and sizes, with words between them
#   indented.xml/.rtf  one word of 200,000 letters under a first-line indent
#   ctlword.xml/.rtf  a control word of 100,000 letters
#   wide.csv/.xml   20,000 fields x 10 rows
#   one.csv         a one-row data file for the templates
# usage: bench/make_large_inputs.py FOLDER [SCALE]
import sys, os
d = sys.argv[1]; scale = float(sys.argv[2]) if len(sys.argv) > 2 else 1.0
os.makedirs(d, exist_ok=True)
def w(name, text):
    open(os.path.join(d, name), 'w').write(text)
w('one.csv', 'A\n1\n')
n = int(200000 * scale)
comps = ''.join('<label text="L%d" left="%d" top="%d" width="5" height="4"/>\n' % (i, i % 190, (i // 190) % 250) for i in range(n))
w('components.xml', '<report><title height="260">\n' + comps + '</title></report>\n')
def rt(name, body):
    w(name + '.rtf', body)
    w(name + '.xml', '<report><title height="20"><richText file="%s.rtf" left="0" top="0" width="180" height="10" stretch="true"/></title></report>\n' % name)
p = int(8000 * scale)
rt('paras', '{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0\\fs20 ' + ''.join('Paragraph %d of the note with a few words in it.\\par\n' % i for i in range(p)) + '}')
rt('word', '{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0\\fs20 ' + 'x' * int(200000 * scale) + '}')
faces = ['', '{\\f1\\fs28 ', '{\\f2\\fs16 ']
rt('words', '{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}{\\f1 Times New Roman;}{\\f2 Courier New;}}\\f0\\fs20 ' +
   ''.join(faces[i % 3] + chr(97 + i % 26) * 5000 + ('}' if i % 3 else '') + ' and a few words between the long ones '
           for i in range((int(200000 * scale) + 4999) // 5000)) + '}')
rt('indented', '{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0\\fs20 \\fi720 ' + 'x' * int(200000 * scale) + '}')
rt('ctlword', '{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0\\fs20 \\' + 'a' * int(100000 * scale) + ' text}')
f = int(20000 * scale)
w('wide.csv', ','.join('F%d' % i for i in range(f)) + '\n' + ''.join(','.join(str(r * i % 97) for i in range(f)) + '\n' for r in range(10)))
w('wide.xml', '<report><detail height="5"><dbText field="F1" width="20" height="5"/></detail></report>\n')
