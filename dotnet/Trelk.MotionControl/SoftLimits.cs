using System;
using System.Collections.Generic;
using System.Globalization;
using System.Linq;
using System.Text.RegularExpressions;
using System.Xml;

namespace Trelk.MotionControl
{
    /// <summary>
    /// One axis's soft limits as the configuration file gives them to the controller, read
    /// by the library's own rules: the root TRELKConfig (any case), the first child of
    /// each name, numbers read up to the first character that does not fit. They count
    /// only with &lt;SoftLimitEnable&gt;1; they are counts, a target in units becomes
    /// counts by CountsPerUnit (0 counts as 1).
    /// </summary>
    internal sealed record AxisSoftLimits(string Axis, double CountsPerUnit, long? Low, long? High)
    {
        private static readonly Regex Integer = new Regex(@"^[ \t\n\v\f\r]*([+-]?)([0-9]*)");
        private static readonly Regex Decimal = new Regex(@"^[ \t\n\v\f\r]*([+-]?(?:[0-9]+\.?[0-9]*|\.[0-9]+)(?:[eE][+-]?[0-9]+)?)");

        /// <summary>A position [units] as the controller's counts (the move travels as a 32-bit float).</summary>
        internal double Counts(double position)
        {
            double counts = (float)position * CountsPerUnit;
            return double.IsInfinity(counts) || double.IsNaN(counts) ? counts : Math.Round(counts, MidpointRounding.ToEven);
        }

        internal double Units(long counts) => counts / CountsPerUnit;

        /// <summary>("SoftLimitHi"|"SoftLimitLo", limit) the position lies beyond, or null.</summary>
        internal (string Name, long Limit)? Beyond(double position)
        {
            if (High is not long high || Low is not long low) return null;
            double counts = Counts(position);
            if (counts > high) return ("SoftLimitHi", high);
            if (counts < low) return ("SoftLimitLo", low);
            return null;
        }

        /// <summary>The limit the position stands at, within tolerance counts, or null.</summary>
        internal (string Name, long Limit)? At(double position, double toleranceCounts)
        {
            if (High is not long high || Low is not long low) return null;
            double counts = position * CountsPerUnit;
            if (Math.Abs(counts - high) <= toleranceCounts) return ("SoftLimitHi", high);
            if (Math.Abs(counts - low) <= toleranceCounts) return ("SoftLimitLo", low);
            return null;
        }

        internal string Describe(string name, long limit) =>
            $"the {(name == "SoftLimitHi" ? "high" : "low")} soft limit of {Axis} at "
            + $"{Units(limit).ToString("F4", CultureInfo.InvariantCulture)} units ({name} {limit} counts)";

        /// <summary>The eight axes' soft limits, X first; null when the file cannot be read here.</summary>
        internal static IReadOnlyList<AxisSoftLimits>? Read(string path)
        {
            var document = new XmlDocument { XmlResolver = null };
            try
            {
                using var reader = XmlReader.Create(path, new XmlReaderSettings { DtdProcessing = DtdProcessing.Prohibit });
                document.Load(reader);
            }
            catch (Exception error) when (error is XmlException || error is System.IO.IOException || error is UnauthorizedAccessException)
            {
                return null;
            }
            XmlElement? root = document.DocumentElement;
            if (root == null || !string.Equals(root.LocalName, "TRELKConfig", StringComparison.OrdinalIgnoreCase)) return null;
            return Axes.Names.Select(letter =>
            {
                XmlElement? axis = Child(root, $"{letter}-Axis");
                XmlElement? limits = Child(axis, "Limits");
                double countsPerUnit = Number(Child(axis, "CountsPerUnit"), ParseFloat, 0.0);
                if (countsPerUnit == 0) countsPerUnit = 1.0;
                bool enabled = Number(Child(limits, "SoftLimitEnable"), ParseInt, 0) == 1;
                long high = Number(Child(limits, "SoftLimitHi"), ParseInt, 0);
                long low = Number(Child(limits, "SoftLimitLo"), ParseInt, 0);
                bool usable = enabled && !double.IsInfinity(countsPerUnit) && !double.IsNaN(countsPerUnit);
                return new AxisSoftLimits(letter.ToString(), countsPerUnit, usable ? low : null, usable ? high : null);
            }).ToList();
        }

        private static XmlElement? Child(XmlElement? element, string name) =>
            element?.ChildNodes.OfType<XmlElement>().FirstOrDefault(child => child.LocalName == name);

        private static T Number<T>(XmlElement? element, Func<string, T> parse, T fallback)
        {
            string text = element?.InnerText.Trim(' ', '\t', '\n', '\v', '\f', '\r') ?? "";
            return text.Length == 0 ? fallback : parse(text);
        }

        private static long ParseInt(string text)
        {
            Match match = Integer.Match(text);
            string digits = match.Groups[2].Value;
            if (digits.Length == 0) return 0;
            decimal value = digits.Length > 12 ? 1e12m : decimal.Parse(digits, CultureInfo.InvariantCulture);
            if (match.Groups[1].Value == "-") value = -value;
            return (long)Math.Max(int.MinValue, Math.Min(int.MaxValue, value));
        }

        private static double ParseFloat(string text)
        {
            Match match = Decimal.Match(text);
            if (!match.Success) return 0.0;
            double value = double.Parse(match.Groups[1].Value, CultureInfo.InvariantCulture);
            float single = (float)value;
            return float.IsInfinity(single) ? value : single;
        }
    }
}
