<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de" sourcelanguage="en">
<context>
    <name>CommandLine</name>
    <message>
        <source>Remembers who has your things: one sorted list of entries, kept in the file Data.bvk in the folder the program is started from.</source>
        <translation>Merkt sich, wer Ihre Sachen hat: eine sortierte Liste von Einträgen in der Datei Data.bvk im Ordner, in dem das Programm gestartet wird.</translation>
    </message>
    <message>
        <source>Displays this help.</source>
        <translation>Zeigt diese Hilfe an.</translation>
    </message>
</context>
<context>
    <name>WindowSystem</name>
    <message>
        <source>lendlist: cannot open a window: %1</source>
        <translation>lendlist: kann kein Fenster öffnen: %1</translation>
    </message>
</context>
</TS>
